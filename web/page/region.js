// The region of the picture to use: a frame over the picture, moved and
// resized by mouse, touch or keyboard. It keeps the screen's shape unless
// "Stretch image" is checked; "Entire Image" takes the whole picture.
// Positions are the picture's own pixels, right and bottom edges outside.

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

export class RegionEditor {
  // shape: {width, height} of the screen, whose proportions a kept region has.
  constructor({ stage, frame, stretchBox, entireBox, shape, onChange }) {
    this.stage = stage;
    this.frame = frame;
    this.stretchBox = stretchBox;
    this.entireBox = entireBox;
    this.shape = shape;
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
    if (this.entireBox.checked) return { x: 0, y: 0, width: this.picture.width, height: this.picture.height };
    return { ...this.chosen };
  }

  // The largest region of the screen's shape inside box, centred in it.
  largestKept(box) {
    let width = box.width;
    let height = Math.floor((width * this.shape.height) / this.shape.width);
    if (height > box.height || height < 1) {
      height = box.height;
      width = Math.max(1, Math.floor((height * this.shape.width) / this.shape.height));
    }
    width = Math.min(width, box.width);
    height = Math.max(1, Math.min(height, box.height));
    return {
      x: box.x + Math.floor((box.width - width) / 2),
      y: box.y + Math.floor((box.height - height) / 2),
      width,
      height,
    };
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
    const cornerTo = { x: cornerAt.x + at.x - start.x, y: cornerAt.y + at.y - start.y };
    const next = this.drag.corner ? this.resized(this.drag.from, this.drag.corner, cornerTo) : this.moved(at);
    if (next && !sameRegion(next, this.chosen)) {
      this.chosen = next;
      this.show(true);
    }
  }

  endDrag(event) {
    if (!this.drag || event.pointerId !== this.drag.id) return;
    this.drag = null;
  }

  // The region moved with the pointer, kept inside the picture.
  moved(at) {
    const from = this.drag.from;
    return {
      ...from,
      x: clamp(Math.round(from.x + at.x - this.drag.start.x), 0, this.picture.width - from.width),
      y: clamp(Math.round(from.y + at.y - this.drag.start.y), 0, this.picture.height - from.height),
    };
  }

  // The region with one corner at the point (clamped to the picture) and the
  // opposite corner fixed; of the screen's shape unless stretched.
  resized(from, corner, at) {
    const right = from.x + from.width;
    const bottom = from.y + from.height;
    const x = clamp(Math.round(at.x), 0, this.picture.width);
    const y = clamp(Math.round(at.y), 0, this.picture.height);
    let width = corner === 'tl' ? right - x : x - from.x;
    let height = corner === 'tl' ? bottom - y : y - from.y;
    if (width < 1 || height < 1) return null;
    if (this.kept) [width, height] = this.keptSize(width, height);
    if (width < 1 || height < 1) return null;
    return corner === 'tl'
      ? { x: right - width, y: bottom - height, width, height }
      : { x: from.x, y: from.y, width, height };
  }

  // The largest size of the screen's shape within width x height.
  keptSize(width, height) {
    const { width: sw, height: sh } = this.shape;
    if (height * sw > width * sh) return [width, Math.floor((width * sh) / sw)];
    return [Math.floor((height * sw) / sh), height];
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

  nudged(dx, dy) {
    const r = this.chosen;
    return {
      ...r,
      x: clamp(r.x + dx, 0, this.picture.width - r.width),
      y: clamp(r.y + dy, 0, this.picture.height - r.height),
    };
  }

  // One corner moved by the keys; with the shape kept the other side
  // follows the side the key changed.
  nudgedCorner(corner, dx, dy) {
    const r = this.chosen;
    const sign = corner === 'tl' ? -1 : 1;
    let width = r.width + sign * dx;
    let height = r.height + sign * dy;
    if (this.kept) {
      const { width: sw, height: sh } = this.shape;
      if (dx !== 0) height = Math.round((width * sh) / sw);
      else width = Math.round((height * sw) / sh);
    }
    const x = corner === 'tl' ? r.x + r.width - width : r.x;
    const y = corner === 'tl' ? r.y + r.height - height : r.y;
    const fits = width >= 1 && height >= 1 && x >= 0 && y >= 0 &&
      x + width <= this.picture.width && y + height <= this.picture.height;
    return fits ? { x, y, width, height } : null;
  }
}

function sameRegion(a, b) {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}
