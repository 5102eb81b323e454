'use strict';
// Entry of the XML parser script: gives scripts the `DOMParser` of the pinned
// xmldom package, whose modules are bundled beside this one as they are.
// The global object is the page's `window`.

global.DOMParser = require('./index').DOMParser;
