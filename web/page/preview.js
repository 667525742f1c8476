// Paints the levels as the calculator shows them: each level in its grey
// from the core's palette.
export class Preview {
  constructor(canvas, facts) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.image = this.context.createImageData(facts.screenWidth, facts.screenHeight);
    this.greys = Uint8Array.from(facts.palette);
  }

  // levels: one byte a pixel, row by row; an empty array paints nothing.
  paint(levels) {
    if (levels.length !== this.image.width * this.image.height) return;
    const out = this.image.data;
    for (let i = 0, o = 0; i < levels.length; i += 1, o += 4) {
      const grey = this.greys[levels[i]];
      out[o] = grey;
      out[o + 1] = grey;
      out[o + 2] = grey;
      out[o + 3] = 255;
    }
    this.context.putImageData(this.image, 0, 0);
  }

  clear() {
    this.context.fillStyle = `rgb(${this.greys[0]},${this.greys[0]},${this.greys[0]})`;
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }
}
