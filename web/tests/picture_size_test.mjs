// The picture's header read before decoding (page/picture_size.js), run
// under node on hand-made JPEG headers: the size, and whether the colours
// are sRGB as they stand, which lets the browser decode the JPEG its usual,
// faster way.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pictureSize, isSrgbJpeg } from '../page/picture_size.js';

function segment(marker, body) {
  const head = Buffer.from([0xff, marker, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([head, body]);
}

// A colour profile's APP2 segment whose description is name, in ASCII or
// in UTF-16 (big-endian, as a version 4 profile writes it).
function profile(name, utf16 = false) {
  const text = utf16 ? Buffer.from(name, 'utf16le').swap16() : Buffer.from(name, 'latin1');
  return segment(0xe2, Buffer.concat([Buffer.from('ICC_PROFILE\0\x01\x01', 'latin1'), Buffer.alloc(128), Buffer.from('desc'), text]));
}

// A JPEG's first bytes: SOI, JFIF, the segments given, the frame of width x height.
function jpegHead(width, height, ...segments) {
  const frame = Buffer.from([8, 0, 0, 0, 0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
  frame.writeUInt16BE(height, 1);
  frame.writeUInt16BE(width, 3);
  const jfif = segment(0xe0, Buffer.from('JFIF\0\x01\x01\0\0\x01\0\x01\0\0', 'latin1'));
  return new Uint8Array(Buffer.concat([Buffer.from([0xff, 0xd8]), jfif, ...segments, segment(0xc0, frame), Buffer.alloc(64)]));
}

test('a JPEG\'s size is read past its profile', () => {
  assert.deepEqual(pictureSize(jpegHead(4000, 3000, profile('sRGB IEC61966-2.1'))), { width: 4000, height: 3000 });
});

test('a JPEG without a profile, or with an sRGB one, is sRGB as it stands', () => {
  assert.equal(isSrgbJpeg(jpegHead(640, 480)), true);
  assert.equal(isSrgbJpeg(jpegHead(640, 480, profile('sRGB IEC61966-2.1'))), true);
  assert.equal(isSrgbJpeg(jpegHead(640, 480, profile('sRGB', true))), true);
});

test('a JPEG with another profile, or whose frame is not in the first bytes, is not', () => {
  assert.equal(isSrgbJpeg(jpegHead(640, 480, profile('Display P3'))), false);
  assert.equal(isSrgbJpeg(jpegHead(640, 480, profile('Adobe RGB (1998)', true))), false);
  // A large Exif block (a thumbnail) puts the frame past the 64 KB read.
  const exif = segment(0xe1, Buffer.alloc(65000));
  assert.equal(isSrgbJpeg(jpegHead(640, 480, exif, exif).subarray(0, 65536)), false);
  assert.equal(isSrgbJpeg(new Uint8Array(Buffer.from('\x89PNG\r\n\x1a\n'.padEnd(64, '\0'), 'latin1'))), false);
});
