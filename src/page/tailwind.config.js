// Utility classes of the page, generated ahead of time (npm run css).
// Content paths are relative to the folder the CLI runs in: the repository root.
module.exports = {
  content: ['./src/page/index.html', './src/page/scripts/*.js'],
  theme: {
    extend: {
      fontFamily: {
        sans: ['Vazirmatn', 'system-ui', 'sans-serif'],
      },
      colors: {
        brand: {
          50: '#f0f7ff',
          100: '#e0effe',
          200: '#b9dffd',
          300: '#7cc5fb',
          400: '#36a7f6',
          500: '#0c8ce9',
          600: '#006fc7',
          700: '#0158a1',
          800: '#064b85',
          900: '#0b3f6e',
        },
      },
    },
  },
  plugins: [],
};
