// Paints the levels as the calculator shows them: the core paints each level
// in its grey from its one shade table.
export class Preview {
  // rules: the core's module, whose levelsAsRgba paints the levels.
  constructor(canvas, facts, rules) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.image = this.context.createImageData(facts.screenWidth, facts.screenHeight);
    this.white = facts.palette[0];
    this.rules = rules;
    /** @type {(() => void) | null} told after each paint */
    this.onPaint = null;
  }

  // levels: one byte a pixel, row by row; an empty array paints nothing.
  // rgba: the same levels already painted in their greys (by the grading
  // worker), else painted here.
  paint(levels, rgba = null) {
    if (levels.length !== this.image.width * this.image.height) return;
    this.image.data.set(rgba ?? this.rules.levelsAsRgba(levels));
    this.context.putImageData(this.image, 0, 0);
    this.onPaint?.();
  }

  clear() {
    this.context.fillStyle = `rgb(${this.white},${this.white},${this.white})`;
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }
}
