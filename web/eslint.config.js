// ESLint over the page's script, the USB sender, the tests and the
// benchmarks: the recommended rules, with the globals of where each runs.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // page/usb is a link to usb/.
  { ignores: ['node_modules/**', 'page/usb/**'] },
  js.configs.recommended,
  {
    files: ['page/**/*.js', 'usb/**/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    files: ['tests/**/*.{js,mjs}', 'bench/**/*.mjs', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      eqeqeq: 'error',
      'prefer-const': 'error',
    },
  },
];
