// sound.js - the board's sounds, made with Web Audio (no sound files): a
// short knock for a move, a deeper one for a capture, two rising notes for a
// check, a chord at the end of the game.
let context = null;

function tone(at, frequency, length, type = "sine", volume = 0.2) {
  const oscillator = context.createOscillator();
  const gain = context.createGain();
  oscillator.type = type;
  oscillator.frequency.setValueAtTime(frequency, at);
  gain.gain.setValueAtTime(volume, at);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + length);
  oscillator.connect(gain).connect(context.destination);
  oscillator.start(at);
  oscillator.stop(at + length + 0.02);
}

// kind: "move", "capture", "check" or "end".
export function playSound(kind) {
  try {
    context = context || new AudioContext();
    if (context.state === "suspended") context.resume();
    const now = context.currentTime + 0.01;
    if (kind === "move") tone(now, 420, 0.08, "triangle", 0.25);
    else if (kind === "capture") {
      tone(now, 220, 0.12, "square", 0.12);
      tone(now, 330, 0.08, "triangle", 0.2);
    } else if (kind === "check") {
      tone(now, 660, 0.09, "triangle", 0.2);
      tone(now + 0.1, 880, 0.12, "triangle", 0.2);
    } else if (kind === "end") {
      for (const [i, f] of [523, 659, 784].entries()) tone(now + i * 0.06, f, 0.5, "sine", 0.12);
    }
    document.body.dataset.lastSound = kind;
  } catch {
    // No audio here: the game goes on in silence.
  }
}
