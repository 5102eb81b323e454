'use strict';
// The engine's native object: every other module reaches the engine through
// it, and the runtime calls the hooks that the modules install on it.

module.exports = ostrel_native;
