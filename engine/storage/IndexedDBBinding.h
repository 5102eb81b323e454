#pragma once

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// The script class "indexedDB". Its constructor object, set as
// `ostrel_native.indexedDB`, refuses new and carries "open", "deleteDatabase"
// and "cmp"; every database that "open" delivers is a wrapper of the same
// class around an IDBDatabase and carries the store functions ("db_…",
// "trans_objectStore", "store_…"). A function called without a database as
// this does nothing and returns undefined.
//
// Results that take a callbacks object arrive through completions in a later
// frame ("onSuccess" with the result, "onError" with false); everything else
// returns at once. Main thread only.
extern const ScriptClass kIndexedDBClass;

} // namespace ostrel
