// What the Pixi pages share: the build the page asks for, the WebGL build
// ("?webgl", pixi.min.js) or the canvas build of the legacy package
// (pixi-legacy.min.js, forced to its canvas renderer), and an application
// the size of the window at the device's pixel ratio with automatic density
// (the canvas has twice as many pixels as its CSS size at scale 2).
function print(text) { console.log('page: ' + text); }
var webgl = location.search.indexOf('webgl') >= 0;
document.write('<script src="' + (webgl ? 'pixi.min.js' : 'pixi-legacy.min.js') + '"><\/script>');

function makeApp() {
  var app = new PIXI.Application({
    width: window.innerWidth,
    height: window.innerHeight,
    resolution: window.devicePixelRatio,
    autoDensity: true,
    backgroundColor: 0x202040,
    forceCanvas: !webgl,
  });
  document.body.appendChild(app.view);
  return app;
}
