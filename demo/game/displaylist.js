// The demo's display-list scene, shown instead of the canvas game when the
// page is opened with ?scene=displaylist and native rendering is on. It
// builds one node of each kind through the engine's NativeDisplayObject
// writer and draws the list every frame:
//   - bitmaps of heart.png along the top (one of them scaled up),
//   - a nine-slice panel stretched from the heart,
//   - English and Chinese text,
//   - vector graphics: a gradient bar and a filled circle,
//   - a particle system of hearts.
(function () {
  "use strict";

  var native = window.ostrel_native;
  var wanted = /[?&]scene=displaylist\b/.test(window.location.search || "");
  if (!wanted || !native || typeof native.NativeDisplayObject !== "function")
    return;
  window.demoDisplayListActive = true;

  var D = native.NativeDisplayObject;
  var width = window.innerWidth || 640;
  var height = window.innerHeight || 480;
  native.initNativeRender();
  native.nrResize(width, height);
  var stage = new D(13);

  // A node lives only as long as its script object: once the collector
  // takes the object, the node leaves the list at the end of the next render
  // pass, parent or not. The scene therefore holds every node and bitmap
  // data it makes for as long as it runs, as a game's own display tree
  // would.
  var scene = window.demoDisplayListScene = { stage: stage, nodes: [], bitmapData: [] };

  function add(node, x, y) {
    node.setX(x);
    node.setY(y);
    stage.addChildAt(node, 9999);
    scene.nodes.push(node);
    return node;
  }

  function bitmap(data, w, h) {
    var node = new D(1);
    node.setTexture(data);
    D.setValuesToNativeBitmapData(node, [0, 0, 24, 24, 0, 0, 24, 24, 24, 24, 0]);
    node.setWidth(w);
    node.setHeight(h);
    return node;
  }

  // Text in two scripts.
  var title = new D(7);
  title.setFontSize(28);
  title.setTextColor(0xFFFFFF);
  title.setBold(true);
  title.setTextFieldWidth(width - 40);
  title.setText("Display list 原生渲染");
  add(title, 20, 60);

  // Graphics: a red-to-blue bar and a yellow circle.
  var bar = new D(8);
  bar.setBeginGradientFill("linear", [0xFF0000, 0x0000FF], [1, 1], [0, 255],
    { a: 100 / 819.2, b: 0, c: 0, d: 10 / 819.2, tx: 100, ty: 0 });
  bar.setDrawRect(0, 0, 200, 30);
  bar.setEndFill();
  add(bar, 20, 120);
  var circle = new D(8);
  circle.setBeginFill(0xFFD700, 1);
  circle.setDrawCircle(30, 30, 30);
  circle.setEndFill();
  add(circle, 260, 110);

  var heart = new Image();
  heart.onerror = function () { console.warn("demo: heart.png did not load"); };
  heart.onload = function () {
    var data = new native.NativeBitmapData();
    scene.bitmapData.push(data);
    D.setSourceToNativeBitmapData(data, heart);
    for (var i = 0; i < 3; i++)
      add(bitmap(data, 24, 24), 20 + i * 30, 10);
    add(bitmap(data, 48, 48), 120, 0);
    // The panel keeps the heart's 6-pixel border and stretches its middle.
    var panel = add(bitmap(data, 160, 60), 20, 170);
    panel.setScale9Grid(6, 6, 12, 12);
    // Hearts rising from the lower right.
    var particles = new D(10);
    particles.setBitmapDataToParticle(data);
    D.setValuesToNativeBitmapData(particles, [0, 0, 24, 24, 0, 0, 24, 24, 24, 24, 0]);
    add(particles, 0, 0);
    particles.setStartToParticle([0, width - 60, 1, height - 60, 2, -1, 3, 8, 4, 20, 5, 10, 8, 30, 9, 10,
      10, 3000, 12, -90, 14, 20, 16, 20, 26, 1, 28, 1, 35, 8]);
    heartReady = true;
  };
  heart.src = "heart.png";

  var heartReady = false;
  var frames = 0;
  function onFrame() {
    native.updateNativeRender();
    native.nrRender();
    if (heartReady && ++frames === 3)
      console.log("demo: display list drawn");
    window.requestAnimationFrame(onFrame);
  }
  console.log("demo: display-list scene, " + width + "x" + height);
  window.requestAnimationFrame(onFrame);
})();
