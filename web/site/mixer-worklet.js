// The page's sound output on the audio thread: plays, in order, the blocks of samples the game
// mixes a little ahead on the page's thread, and silence while none is waiting. Holds at most
// a third of a second, so a page that stalls and catches up does not fall behind its sounds.
const MAX_QUEUED_SECONDS = 0.33;

class DigsiteMixer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.at = 0;  // samples of blocks[0] already played
    this.queued = 0;
    this.port.onmessage = (e) => {
      this.blocks.push(e.data);
      this.queued += e.data.length;
      while (this.queued - this.at > MAX_QUEUED_SECONDS * sampleRate && this.blocks.length > 1) {
        this.queued -= this.blocks.shift().length;
        this.at = 0;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length) {
      const b = this.blocks[0];
      const k = Math.min(out.length - i, b.length - this.at);
      out.set(b.subarray(this.at, this.at + k), i);
      i += k;
      this.at += k;
      if (this.at >= b.length) {
        this.queued -= b.length;
        this.blocks.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor("digsite-mixer", DigsiteMixer);
