// board.js - the chessboard: squares, pieces from the sprite, the last move,
// legal targets, a king in check; moves by drag and drop or by click then
// click, with a choice of piece for a promotion. It knows no rules: the page
// tells it the pieces and, for a square, the moves that start there.

const Files = "abcdefgh";
const PromotionPieces = ["q", "r", "b", "n"];

function pieceSvg(code) {
  // code: colour letter and piece letter, as the sprite names them ("wq").
  return `<svg viewBox="0 0 40 40" aria-hidden="true"><use href="lib/pieces.svg#${code}"></use></svg>`;
}

// options: movesFrom(square) -> [{to, promotion}], onMove({from, to, promotion})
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
  };
  element.classList.add("board");
  element.innerHTML = "";
  const squares = {};
  for (let index = 0; index < 64; index++) {
    const square = document.createElement("div");
    square.className = "square";
    square.innerHTML = '<span class="coord rank"></span><span class="coord file"></span>';
    element.appendChild(square);
  }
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
      cell.className = classes.join(" ");
      const piece = board.pieces[name];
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
  }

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
      `<button type="button" data-promotion="${piece}" title="${piece}">${pieceSvg(colour + piece)}</button>`).join("");
    chooser.hidden = false;
  }

  function closePromotion() {
    board.promotion = null;
    chooser.hidden = true;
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
    board.promotion = null;
    chooser.hidden = true;
    options.onMove({from, to, promotion: button.dataset.promotion});
  });

  function mine(square) {
    const piece = board.pieces[square];
    return piece && board.movable && piece[0] === board.movable;
  }

  element.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const square = squareAt(event.clientX, event.clientY);
    if (!square) return;
    event.preventDefault();
    if (board.selected && board.targets.some((move) => move.to === square)) {
      finish(board.selected, square);
      return;
    }
    if (!mine(square)) {
      select(null);
      return;
    }
    select(square);
    element.setPointerCapture(event.pointerId);
    board.drag = {from: square, x: event.clientX, y: event.clientY, moving: false,
                  piece: squares[square].querySelector(".piece")};
  });

  element.addEventListener("pointermove", (event) => {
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
    if (!drag.moving || cancelled) return;  // a click: the selection stays for the second click
    const square = squareAt(event.clientX, event.clientY);
    if (square && square !== drag.from) finish(drag.from, square);
    else select(null);
  }
  element.addEventListener("pointerup", (event) => endDrag(event, false));
  element.addEventListener("pointercancel", (event) => endDrag(event, true));

  board.set = function (state) {
    Object.assign(board, state);
    if (!("selected" in state)) {
      board.selected = null;
      board.targets = [];
    }
    if (board.promotion && !board.movable) {
      board.promotion = null;
      chooser.hidden = true;
    }
    element.classList.toggle("flipped", board.flipped);
    render();
  };
  render();
  return board;
}

// The board's pieces from the placement field of a FEN.
export function piecesFromFen(fen) {
  const pieces = {};
  const rows = fen.split(" ")[0].split("/");
  rows.forEach((row, index) => {
    let file = 0;
    for (const char of row) {
      if (/\d/.test(char)) {
        file += Number(char);
        continue;
      }
      const colour = char === char.toUpperCase() ? "w" : "b";
      pieces[Files[file] + (8 - index)] = colour + char.toLowerCase();
      file++;
    }
  });
  return pieces;
}
