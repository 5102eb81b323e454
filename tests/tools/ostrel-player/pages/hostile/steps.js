// Shared by the hostile pages: each page is a list of steps run one after
// the other (a step calls next() when its work, synchronous or not, is
// done), and a page that survives them all prints "end".
function print(text) { console.log('page: ' + text); }

function runSteps(steps) {
  var index = 0;
  function next() {
    if (index < steps.length)
      steps[index++](next);
    else
      print('end');
  }
  next();
}

// A step that runs `body` at once and prints its result, or what it threw.
function check(name, body) {
  return function (next) {
    var result;
    try {
      result = body();
    } catch (error) {
      result = 'threw ' + (error && error.name ? error.name : error);
    }
    print(name + ' ' + result);
    next();
  };
}
