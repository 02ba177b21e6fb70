// pgn-worker.js - a long PGN read away from the page, so that the page
// answers while thousands of games are read: the text comes in, the
// progress and then the games (pgn.js's records, plain data) go back.
import {Chess} from "./lib/chess.js";
import {parsePgn} from "./pgn.js";

self.onmessage = (event) => {
  const {id, text} = event.data;
  let last = 0;
  const result = parsePgn(text, Chess, {
    onProgress: (fraction) => {
      if (fraction - last < 0.02) return;
      last = fraction;
      self.postMessage({id, progress: fraction});
    },
  });
  self.postMessage({id, result});
};
