// Test pictures written in code: plain 24-bit BMP and 8-bit RGB PNG files
// of a pattern with every brightness, and a reader of the converter's PNG
// preview. Standard node only.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

// A pattern with smooth ramps, edges and colour, the same for any size.
export function patternPixel(x, y, width, height) {
  const r = Math.round((255 * x) / Math.max(1, width - 1));
  const g = Math.round((255 * y) / Math.max(1, height - 1));
  const b = ((x >> 3) + (y >> 3)) % 2 ? 230 : 25;
  return [r, g, (b + x * y) % 256];
}

export function bmpBytes(width, height, pixel = patternPixel) {
  const rowBytes = Math.ceil((3 * width) / 4) * 4;
  const size = 54 + rowBytes * height;
  const out = Buffer.alloc(size);
  out.write('BM', 0, 'latin1');
  out.writeUInt32LE(size, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  out.writeUInt32LE(rowBytes * height, 34);
  for (let y = 0; y < height; y += 1) {
    const row = 54 + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; x += 1) {
      const [r, g, b] = pixel(x, y, width, height);
      out[row + 3 * x] = b;
      out[row + 3 * x + 1] = g;
      out[row + 3 * x + 2] = r;
    }
  }
  return out;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
  return Buffer.concat([head, data, crc]);
}

export function pngBytes(width, height, pixel = patternPixel) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  const raw = Buffer.alloc((3 * width + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const row = y * (3 * width + 1);
    for (let x = 0; x < width; x += 1) raw.set(pixel(x, y, width, height), row + 1 + 3 * x);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The grey of each pixel of an 8-bit PNG without interlacing (grey, RGB or
// RGBA), row by row: enough for the converter's previews.
export function pngGreys(bytes) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 1;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit PNG without interlacing');
      channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[body[9]];
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i += 1) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      line[i] = (line[i] + [0, a, b, (a + b) >> 1, paeth][filter]) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  const greys = new Uint8Array(width * height);
  rows.forEach((line, y) => { for (let x = 0; x < width; x += 1) greys[y * width + x] = line[x * channels]; });
  return { width, height, greys };
}

// A fresh folder under the system's temporary folder, removed by the caller.
export function scratchFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-web-'));
}
