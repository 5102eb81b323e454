// The mini-game's plugin: runs before the game and leaves a mark for it.
console.log('plugin: loaded');
