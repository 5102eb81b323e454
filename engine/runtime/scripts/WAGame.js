'use strict';
// The WeChat-style environment of the mini-game modes. It installs nothing
// yet: the `wx` object and its remote objects are written with their own
// services.
