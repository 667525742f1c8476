// Runs quorvane-convert with the page's settings, for the bytes and the
// preview the page must give.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { converter, site } from './env.mjs';

// options: {region: [x,y,w,h] | 'entire', thresholds, dithered, name,
// seconds | key, calculator, seed}; returns the file's bytes and, asked
// for, the preview PNG's bytes.
export function convert(picture, folder, options) {
  const extension = options.calculator === 'ti83' ? '83p' : '8xp';
  const output = path.join(folder, `expected.${extension}`);
  const preview = path.join(folder, 'expected.png');
  const args = [
    '--calculator', options.calculator,
    '--template', path.join(site, options.calculator === 'ti83' ? 'config.dat' : 'config8x.dat'),
    '--name', options.name ?? 'ZPICTURE',
    '--thresholds', (options.thresholds ?? [150, 300, 450, 600]).join(','),
    '--seed', String(options.seed ?? 7),
    ...(options.region === 'entire' ? ['--entire'] : ['--region', options.region.join(',')]),
    ...(options.dithered ? ['--dither'] : []),
    ...(options.key ? ['--key', options.key] : ['--seconds', String(options.seconds ?? 10)]),
    '--preview', preview,
    picture, '-o', output,
  ];
  execFileSync(converter, args, { env: { ...process.env, XDG_CONFIG_HOME: folder, HOME: folder } });
  return { bytes: fs.readFileSync(output), preview: fs.readFileSync(preview) };
}
