#pragma once

// Handle types of the script engine, declared here so that engine classes that
// derive from ScriptObject do not pull in the engine's whole C interface. The
// declarations are identical to the engine's own, so both may be included.

typedef const struct OpaqueJSContextGroup* JSContextGroupRef;
typedef const struct OpaqueJSContext* JSContextRef;
typedef struct OpaqueJSContext* JSGlobalContextRef;
typedef const struct OpaqueJSValue* JSValueRef;
typedef struct OpaqueJSValue* JSObjectRef;
typedef struct OpaqueJSClass* JSClassRef;
typedef struct OpaqueJSString* JSStringRef;
