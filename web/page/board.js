// board.js - the chessboard: squares, pieces from the sprite, coordinates,
// the last move, legal targets, a king in check, a premove, arrows; moves by
// drag and drop, by click then click, or from the keyboard (arrow keys move
// between the squares, Enter or Space picks up and puts down), with a choice
// of piece for a promotion. Each square is named for screen readers ("e4,
// white pawn"). It knows no rules: the page tells it the pieces and, for a
// square, the moves that start there.
import {brushOf} from "./tree.js";

const Files = "abcdefgh";
const PromotionPieces = ["q", "r", "b", "n"];
const PieceNames = {p: "pawn", n: "knight", b: "bishop", r: "rook", q: "queen", k: "king"};

function pieceSvg(code) {
  // code: colour letter and piece letter, as the sprite names them ("wq").
  return `<svg viewBox="0 0 40 40" aria-hidden="true"><use href="lib/pieces.svg#${code}"></use></svg>`;
}

// options: movesFrom(square) -> [{to, promotion}], onMove({from, to, promotion}),
// onEmpty(): a click on nothing to move (the page drops a premove),
// onShape({orig, dest, brush}, keys): an arrow (dest) or a circle drawn with
// the right button (keys: the event, for the colour of the modifier keys
// held), or by taps while drawing is on (board.drawing).
export function createBoard(element, options) {
  const board = {
    element,
    flipped: false,
    pieces: {},         // square -> "wq"
    movable: null,      // "w", "b" or null: whose pieces the person may move
    selected: null,
    targets: [],
    lastMove: null,
    check: null,
    drag: null,
    promotion: null,    // {from, to} while the choice is open
    premove: null,      // {from, to}
    arrows: [],         // [{from, to, kind}]
    shapes: [],         // the player's: [{orig, dest, brush}], dest absent for a circle
    drawing: false,     // taps draw shapes instead of moving pieces (the phone's way)
    drawFrom: null,     // {square, keys} where a shape being drawn starts
    drawTo: null,       // the square under the pointer while it is drawn
    focus: "e2",        // the square the keyboard is on
  };
  element.classList.add("board");
  element.innerHTML = "";
  // A group of buttons, one per square, each named for what stands on it.
  element.setAttribute("role", "group");
  element.setAttribute("aria-label", "Chessboard");
  const squares = {};
  for (let index = 0; index < 64; index++) {
    const square = document.createElement("div");
    square.className = "square";
    square.setAttribute("role", "button");
    square.innerHTML = '<span class="coord rank" aria-hidden="true"></span><span class="coord file" aria-hidden="true"></span>';
    element.appendChild(square);
  }
  const arrowLayer = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  arrowLayer.setAttribute("class", "arrows");
  arrowLayer.setAttribute("viewBox", "0 0 8 8");
  arrowLayer.setAttribute("aria-hidden", "true");
  element.appendChild(arrowLayer);
  const chooser = document.createElement("div");
  chooser.className = "promotion";
  chooser.hidden = true;
  element.appendChild(chooser);

  function squareName(index) {
    const row = Math.floor(index / 8), column = index % 8;
    const file = board.flipped ? 7 - column : column;
    const rank = board.flipped ? row : 7 - row;
    return Files[file] + (rank + 1);
  }

  function squareAt(x, y) {
    const rect = element.getBoundingClientRect();
    const column = Math.floor(((x - rect.left) / rect.width) * 8);
    const row = Math.floor(((y - rect.top) / rect.height) * 8);
    if (column < 0 || column > 7 || row < 0 || row > 7) return null;
    return squareName(row * 8 + column);
  }

  function render() {
    const cells = element.querySelectorAll(".square");
    // A flip renames the cells: the keyboard stays on the square it was on.
    const active = document.activeElement;
    const keyboard = active && active.parentNode === element && active.dataset.square ? active : null;
    cells.forEach((cell, index) => {
      const name = squareName(index);
      squares[name] = cell;
      cell.dataset.square = name;
      const file = Files.indexOf(name[0]), rank = Number(name[1]) - 1;
      const classes = ["square", (file + rank) % 2 ? "light" : "dark"];
      if (board.lastMove && (board.lastMove.from === name || board.lastMove.to === name)) classes.push("last");
      if (board.selected === name) classes.push("selected");
      if (board.check === name) classes.push("check");
      const target = board.targets.find((move) => move.to === name);
      if (target) classes.push(board.pieces[name] ? "capture-target" : "target");
      if (board.premove && (board.premove.from === name || board.premove.to === name)) classes.push("premove");
      cell.className = classes.join(" ");
      const piece = board.pieces[name];
      const words = [name + ", " + (piece ? `${piece[0] === "w" ? "white" : "black"} ${PieceNames[piece[1]]}` : "empty")];
      if (board.selected === name) words.push("picked up");
      if (target) words.push("you can move here");
      if (board.check === name) words.push("in check");
      if (board.lastMove && board.lastMove.to === name) words.push("last move");
      cell.setAttribute("aria-label", words.join(", "));
      cell.tabIndex = name === board.focus ? 0 : -1;
      const shownPiece = cell.querySelector(".piece");
      if (piece !== (shownPiece ? shownPiece.dataset.piece : undefined)) {
        if (shownPiece) shownPiece.remove();
        if (piece) cell.insertAdjacentHTML("beforeend", `<div class="piece" data-piece="${piece}">${pieceSvg(piece)}</div>`);
      }
      // Coordinates along the lower and left edges, whichever side is down.
      const row = Math.floor(index / 8), column = index % 8;
      cell.querySelector(".coord.file").textContent = row === 7 ? name[0] : "";
      cell.querySelector(".coord.rank").textContent = column === 0 ? name[1] : "";
    });
    if (keyboard && keyboard.dataset.square !== board.focus) squares[board.focus].focus();
    renderArrows();
  }

  function centre(square) {
    let file = Files.indexOf(square[0]), rank = Number(square[1]) - 1;
    if (board.flipped) {
      file = 7 - file;
      rank = 7 - rank;
    }
    return {x: file + 0.5, y: 7 - rank + 0.5};
  }

  function arrowLine(from, to, classes, data) {
    const a = centre(from), b = centre(to);
    const length = Math.hypot(b.x - a.x, b.y - a.y);
    const end = {x: b.x - ((b.x - a.x) / length) * 0.35, y: b.y - ((b.y - a.y) / length) * 0.35};
    return `<line class="${classes}" ${data} x1="${a.x}" y1="${a.y}" ` +
      `x2="${end.x.toFixed(3)}" y2="${end.y.toFixed(3)}" marker-end="url(#arrow-head)"/>`;
  }

  function shapeSvg(shape, extra = "") {
    if (!shape.dest) {
      const c = centre(shape.orig);
      return `<circle class="shape circle ${shape.brush}${extra}" data-orig="${shape.orig}" cx="${c.x}" cy="${c.y}" r=".44"/>`;
    }
    return arrowLine(shape.orig, shape.dest, `shape arrow ${shape.brush}${extra}`, `data-orig="${shape.orig}" data-dest="${shape.dest}"`);
  }

  function renderArrows() {
    const drawn = board.drawFrom ? {orig: board.drawFrom.square, brush: brushOfKeys(board.drawFrom.keys),
                                    ...(board.drawTo && board.drawTo !== board.drawFrom.square ? {dest: board.drawTo} : {})} : null;
    arrowLayer.innerHTML = '<defs><marker id="arrow-head" viewBox="0 0 10 10" refX="4" refY="5" markerWidth="3" ' +
      'markerHeight="3" orient="auto"><path d="M0 0L10 5L0 10z" fill="context-stroke"/></marker></defs>' +
      board.arrows.map((arrow) => arrowLine(arrow.from, arrow.to, `arrow ${arrow.kind || ""}`, `data-from="${arrow.from}" data-to="${arrow.to}"`)).join("") +
      board.shapes.map((shape) => shapeSvg(shape)).join("") + (drawn ? shapeSvg(drawn, " drawing") : "");
  }

  // The colour a shape is drawn in, from the keys held: the page's choice
  // when drawing by taps (keys.brush), else the modifier keys.
  const brushOfKeys = (keys) => keys.brush || brushOf(keys);

  function finishShape(square) {
    const from = board.drawFrom;
    board.drawFrom = null;
    board.drawTo = null;
    if (from && square && options.onShape) {
      options.onShape({orig: from.square, ...(square !== from.square ? {dest: square} : {}), brush: brushOfKeys(from.keys)}, from.keys);
    }
    renderArrows();
  }

  const keysOf = (event) => ({shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, altKey: event.altKey, metaKey: event.metaKey});

  function select(square) {
    board.selected = square;
    board.targets = square ? options.movesFrom(square) : [];
    render();
  }

  function finish(from, to) {
    const moves = board.targets.filter((move) => move.to === to);
    select(null);
    if (!moves.length) return false;
    if (moves.some((move) => move.promotion)) {
      openPromotion(from, to);
    } else {
      options.onMove({from, to});
    }
    return true;
  }

  function openPromotion(from, to) {
    board.promotion = {from, to};
    const colour = board.pieces[from][0];
    chooser.innerHTML = PromotionPieces.map((piece) =>
      `<button type="button" data-promotion="${piece}" title="${PieceNames[piece]}" aria-label="promote to a ${PieceNames[piece]}">` +
      `${pieceSvg(colour + piece)}</button>`).join("");
    chooser.hidden = false;
    chooser.querySelector("button").focus();
  }

  // A choice made or dismissed from the keyboard leaves the keyboard on the
  // promotion square, not lost on the page.
  function closePromotion() {
    const keyboard = chooser.contains(document.activeElement);
    const to = board.promotion && board.promotion.to;
    board.promotion = null;
    chooser.hidden = true;
    if (keyboard && to) {
      board.focus = to;
      render();
      squares[to].focus();
    }
  }
  chooser.addEventListener("pointerdown", (event) => event.stopPropagation());
  // The choice is dismissed as a dialog is: Escape, or a click anywhere else.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && board.promotion) closePromotion();
  });
  document.addEventListener("pointerdown", (event) => {
    if (board.promotion && !chooser.contains(event.target)) closePromotion();
  }, true);
  chooser.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-promotion]");
    if (!button || !board.promotion) return;
    const {from, to} = board.promotion;
    closePromotion();
    options.onMove({from, to, promotion: button.dataset.promotion});
  });

  function mine(square) {
    const piece = board.pieces[square];
    return piece && board.movable && piece[0] === board.movable;
  }

  // The right button draws: a drag an arrow, a click a circle.
  element.addEventListener("contextmenu", (event) => event.preventDefault());
  element.addEventListener("pointerdown", (event) => {
    const square = squareAt(event.clientX, event.clientY);
    if (event.button === 2) {
      if (!square) return;
      event.preventDefault();
      board.drawFrom = {square, keys: keysOf(event)};
      board.drawTo = square;
      element.setPointerCapture(event.pointerId);
      renderArrows();
      return;
    }
    if (event.button !== 0) return;
    if (!square) return;
    event.preventDefault();
    if (board.drawing) {
      // Drawing by taps: the first tap is where the shape starts, the second
      // where it ends (the same square: a circle).
      if (!board.drawFrom) {
        board.drawFrom = {square, keys: {brush: board.brush || "green"}};
        board.drawTo = square;
        renderArrows();
      } else {
        finishShape(square);
      }
      return;
    }
    if (board.selected && board.targets.some((move) => move.to === square)) {
      finish(board.selected, square);
      return;
    }
    if (!mine(square)) {
      select(null);
      if (options.onEmpty) options.onEmpty();
      return;
    }
    // A second click on the piece picked up puts it down again.
    const again = board.selected === square;
    select(square);
    element.setPointerCapture(event.pointerId);
    board.drag = {from: square, x: event.clientX, y: event.clientY, moving: false, again,
                  piece: squares[square].querySelector(".piece")};
  });

  element.addEventListener("pointermove", (event) => {
    if (board.drawFrom && !board.drawing) {
      const square = squareAt(event.clientX, event.clientY);
      if (square && square !== board.drawTo) {
        board.drawTo = square;
        renderArrows();
      }
      return;
    }
    const drag = board.drag;
    if (!drag || !drag.piece) return;
    const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
    if (!drag.moving && Math.hypot(dx, dy) < 4) return;
    drag.moving = true;
    drag.piece.classList.add("dragging");
    drag.piece.style.transform = `translate(${dx}px, ${dy}px)`;
  });

  function endDrag(event, cancelled) {
    const drag = board.drag;
    if (!drag) return;
    board.drag = null;
    if (drag.piece) {
      drag.piece.classList.remove("dragging");
      drag.piece.style.transform = "";
    }
    if (!drag.moving || cancelled) {
      // A click: the selection stays for the second click, unless it was that click.
      if (drag.again && !cancelled) select(null);
      return;
    }
    const square = squareAt(event.clientX, event.clientY);
    if (square && square !== drag.from) finish(drag.from, square);
    else select(null);
  }
  // The keyboard: the arrow keys walk the squares as they are seen, Enter or
  // Space does what a click does.
  element.addEventListener("keydown", (event) => {
    const cell = event.target.closest("[data-square]");
    if (!cell || board.promotion) return;
    const steps = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]};
    if (steps[event.key]) {
      event.preventDefault();
      event.stopPropagation();
      const [dx, dy] = steps[event.key].map((v) => (board.flipped ? -v : v));
      const file = Files.indexOf(cell.dataset.square[0]) + dx, rank = Number(cell.dataset.square[1]) + dy;
      if (file < 0 || file > 7 || rank < 1 || rank > 8) return;
      board.focus = Files[file] + rank;
      render();
      squares[board.focus].focus();
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      event.stopPropagation();
      const square = cell.dataset.square;
      board.focus = square;
      if (board.selected && board.targets.some((move) => move.to === square)) finish(board.selected, square);
      else if (mine(square) && board.selected !== square) select(square);
      else select(null);
      // The promotion's choice takes the keyboard while it is open.
      if (!board.promotion) squares[square].focus();
    }
  });
  element.addEventListener("focusin", (event) => {
    const cell = event.target.closest("[data-square]");
    if (cell) board.focus = cell.dataset.square;
  });

  element.addEventListener("pointerup", (event) => {
    if (board.drawFrom && !board.drawing && event.button === 2) {
      finishShape(squareAt(event.clientX, event.clientY));
      return;
    }
    endDrag(event, false);
  });
  element.addEventListener("pointercancel", (event) => {
    if (board.drawFrom && !board.drawing) {
      board.drawFrom = null;
      renderArrows();
    }
    endDrag(event, true);
  });

  // The page redraws often (a search's every line): a piece picked up stays
  // picked up, and a drag goes on, until the position or whose move it is changes.
  let shownKey = "";
  board.set = function (state) {
    const held = board.selected && board.pieces[board.selected];
    Object.assign(board, state);
    const key = JSON.stringify([board.pieces, board.movable, board.flipped]);
    if (key !== shownKey) {
      shownKey = key;
      // A piece picked up as a premove, or still in the hand, stays picked up
      // over the engine's reply while it is still there to move: it goes
      // where it is put, with the moves it has now.
      if (held && board.pieces[board.selected] === held && mine(board.selected)) {
        board.targets = options.movesFrom(board.selected);
      } else {
        board.selected = null;
        board.targets = [];
      }
    }
    // Drawing by taps turned off: a shape begun that way goes.
    if (!board.drawing && board.drawFrom && board.drawFrom.keys.brush) board.drawFrom = null;
    if (board.promotion && !board.movable) {
      board.promotion = null;
      chooser.hidden = true;
    }
    element.classList.toggle("flipped", board.flipped);
    element.setAttribute("aria-label", `Chessboard, ${board.flipped ? "Black" : "White"} at the bottom`);
    render();
  };

  board.square = (name) => squares[name];
  render();
  return board;
}

