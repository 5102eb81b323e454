// The second stage, loaded on demand as a subpackage.
console.log('stage2: running');
