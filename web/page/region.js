// The region of the picture to use: a frame over the picture, moved and
// resized by mouse, touch or keyboard. It keeps the screen's shape unless
// "Stretch image" is checked; "Entire Image" takes the whole picture.
// Positions are the picture's own pixels, right and bottom edges outside.
// The core's region rules decide every region: a drag gives what the
// desktop's selection window gives for the same drag, and while it goes on
// the frame shows what a release there would give.

export class RegionEditor {
  // rules: the core's module, whose region rules (largestRegion, cornerDrag,
  // moveDrag, nudgeRegion, nudgeCorner) this editor asks.
  constructor({ stage, frame, stretchBox, entireBox, rules, onChange }) {
    this.stage = stage;
    this.frame = frame;
    this.stretchBox = stretchBox;
    this.entireBox = entireBox;
    this.rules = rules;
    this.onChange = onChange;
    this.picture = null;
    this.chosen = null;
    this.drag = null;
    frame.addEventListener('pointerdown', (event) => this.startDrag(event));
    frame.addEventListener('pointermove', (event) => this.continueDrag(event));
    frame.addEventListener('pointerup', (event) => this.endDrag(event));
    frame.addEventListener('pointercancel', (event) => this.endDrag(event));
    frame.addEventListener('keydown', (event) => this.onKey(event));
    stretchBox.addEventListener('change', () => this.onStretchChange());
    entireBox.addEventListener('change', () => this.show(true));
  }

  get kept() { return !this.stretchBox.checked; }

  // A new picture: the largest region of the screen's shape, centred.
  setPicture(width, height) {
    this.picture = { width, height };
    this.chosen = this.largestKept({ x: 0, y: 0, width, height });
    this.frame.hidden = false;
    this.show(true);
  }

  // The region the program is made from.
  get region() {
    if (!this.picture) return null;
    if (this.entireBox.checked) return this.rules.entireRegion(this.picture.width, this.picture.height);
    return { ...this.chosen };
  }

  // The largest region of the screen's shape inside box, centred in it.
  largestKept(box) {
    return this.rules.largestRegion(box);
  }

  onStretchChange() {
    if (this.picture && this.kept) this.chosen = this.largestKept(this.chosen);
    this.show(true);
  }

  // Puts the frame where the region is; tells the page when it changed.
  show(changed) {
    if (!this.picture) return;
    const r = this.region;
    const entire = this.entireBox.checked;
    const { width, height } = this.picture;
    Object.assign(this.frame.style, {
      left: `${(100 * r.x) / width}%`,
      top: `${(100 * r.y) / height}%`,
      width: `${(100 * r.width) / width}%`,
      height: `${(100 * r.height) / height}%`,
    });
    this.frame.classList.toggle('entire', entire);
    this.frame.dataset.region = `${r.x},${r.y},${r.width},${r.height}`;
    this.frame.setAttribute('aria-label', `Region: ${r.width} by ${r.height} pixels from ${r.x}, ${r.y}`);
    if (changed) this.onChange(r);
  }

  // The pointer's place in picture pixels.
  pointAt(event) {
    const box = this.stage.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) / box.width) * this.picture.width,
      y: ((event.clientY - box.top) / box.height) * this.picture.height,
    };
  }

  startDrag(event) {
    if (!this.picture || this.entireBox.checked || event.button > 0) return;
    const corner = event.target.dataset?.corner || null;
    this.drag = { corner, start: this.pointAt(event), from: { ...this.chosen }, id: event.pointerId };
    // A corner follows the pointer's movement from where it was grabbed,
    // rather than jumping to the pointer (a finger covers the corner).
    const r = this.chosen;
    this.drag.cornerAt = corner === 'tl' ? { x: r.x, y: r.y } : { x: r.x + r.width, y: r.y + r.height };
    this.frame.setPointerCapture(event.pointerId);
    event.preventDefault();
  }

  continueDrag(event) {
    if (!this.drag || event.pointerId !== this.drag.id) return;
    const at = this.pointAt(event);
    const { start, cornerAt } = this.drag;
    // The corner goes where the pointer's movement takes it.
    const cornerTo = { x: cornerAt.x + at.x - start.x, y: cornerAt.y + at.y - start.y };
    const next = (this.drag.corner ? this.resized(cornerTo) : this.moved(at)) || this.drag.from;
    if (!sameRegion(next, this.chosen)) {
      this.chosen = next;
      this.show(true);
    }
  }

  endDrag(event) {
    if (!this.drag || event.pointerId !== this.drag.id) return;
    this.drag = null;
  }

  // The region moved with the pointer, or null where the move would leave
  // the picture.
  moved(at) {
    const { from, start } = this.drag;
    const { width, height } = this.picture;
    return this.rules.moveDrag(from, Math.round(at.x - start.x), Math.round(at.y - start.y), width, height);
  }

  // The region with the dragged corner at cornerTo and the opposite one
  // fixed, or null where the release would be refused.
  resized(cornerTo) {
    const { from, corner } = this.drag;
    const { width, height } = this.picture;
    return this.rules.cornerDrag(from, corner, Math.round(cornerTo.x), Math.round(cornerTo.y), !this.kept, width, height);
  }

  onKey(event) {
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const step = steps[event.key];
    if (!step || !this.picture || this.entireBox.checked) return;
    event.preventDefault();
    const size = Math.max(1, Math.round(Math.max(this.picture.width, this.picture.height) / 500));
    const by = size * (event.shiftKey ? 10 : 1);
    const corner = event.target.dataset?.corner;
    const next = corner ? this.nudgedCorner(corner, step[0] * by, step[1] * by) : this.nudged(step[0] * by, step[1] * by);
    if (next && !sameRegion(next, this.chosen)) {
      this.chosen = next;
      this.show(true);
    }
  }

  // The region moved by the keys, held inside the picture.
  nudged(dx, dy) {
    return this.rules.nudgeRegion(this.chosen, dx, dy, this.picture.width, this.picture.height);
  }

  // One corner moved by the keys; with the shape kept the other side
  // follows the side the key changed. Null where it would not fit.
  nudgedCorner(corner, dx, dy) {
    const { width, height } = this.picture;
    return this.rules.nudgeCorner(this.chosen, corner, dx, dy, !this.kept, width, height);
  }
}

function sameRegion(a, b) {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}
