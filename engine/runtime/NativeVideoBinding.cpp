/*
 * Exposes the native video element to scripts as the class "NativeVideo". Small free functions
 * convert script values to C++ types, call one NativeVideo member and convert the result back. Two
 * tables pair those functions with script names through the ScriptBinding templates, and the class
 * descriptor at the end joins the tables with the constructor. No playback state is kept here:
 * each getter asks the element again, so scripts see its current values.
 */
#include "engine/runtime/NativeVideoBinding.h"

#include "engine/media/NativeVideo.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptRefs.h"

#include <cmath>

namespace ostrel {
namespace {

// A number property value; NaN (and anything that is no number) becomes 0.
float floatNumber(JSContextRef context, JSValueRef value)
{
    // The NaN test comes before the narrowing, so undefined reaches the setters as 0 while 0.5
    // stays 0.5. Infinity is not NaN and passes through.
    const double number = ScriptImmediate::toNumber(context, value);
    return std::isnan(number) ? 0.0f : static_cast<float>(number);
}

JSValueRef videoLoad(NativeVideo& self, const ScriptArguments&)
{
    self.load();
    return nullptr;
}

JSValueRef videoPlay(NativeVideo& self, const ScriptArguments&)
{
    self.play();
    return nullptr;
}

JSValueRef videoPause(NativeVideo& self, const ScriptArguments&)
{
    self.pause();
    return nullptr;
}

// The listener as its function holder (null for anything not callable); the
// conversion's reference is dropped once the list holds its own.
ObjectRef<ScriptFunction> listenerArgument(const ScriptArguments& arguments)
{
    // Argument 0 is the event name, so the listener is argument 1. Adopting takes over the
    // reference that getOrCreate returns; taking another one here would leave the holder with one
    // too many.
    return ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(arguments.context(), arguments.at(1)));
}

JSValueRef videoAddEventListener(NativeVideo& self, const ScriptArguments& arguments)
{
    // The local reference keeps the holder alive during the call, as only a bare pointer is passed
    // on. It ends on return, so the list needs its own by then.
    const ObjectRef<ScriptFunction> listener = listenerArgument(arguments);
    self.addEventListener(arguments.string(0), listener.get());
    return nullptr;
}

JSValueRef videoRemoveEventListener(NativeVideo& self, const ScriptArguments& arguments)
{
    // Converted the same way as when adding, so both calls identify a listener by its function
    // holder.
    const ObjectRef<ScriptFunction> listener = listenerArgument(arguments);
    self.removeEventListener(arguments.string(0), listener.get());
    return nullptr;
}

JSValueRef videoWidth(NativeVideo& self, JSContextRef context) { return scriptNumber(context, self.width()); }
JSValueRef videoHeight(NativeVideo& self, JSContextRef context) { return scriptNumber(context, self.height()); }
JSValueRef videoVolume(NativeVideo& self, JSContextRef context) { return scriptNumber(context, self.volume()); }
JSValueRef videoCurrentTime(NativeVideo& self, JSContextRef context) { return scriptNumber(context, self.currentTime()); }
JSValueRef videoDuration(NativeVideo& self, JSContextRef context) { return scriptNumber(context, self.duration()); }

JSValueRef videoSrc(NativeVideo& self, JSContextRef context)
{
    // An element without a source reads as script null, whereas a source set to the empty text
    // still reads as a string.
    return self.src() ? scriptString(context, *self.src()) : ScriptImmediate::makeNull(context);
}

void videoSetWidth(NativeVideo& self, JSContextRef context, JSValueRef value) { self.setWidth(ScriptImmediate::toInteger(context, value)); }
void videoSetHeight(NativeVideo& self, JSContextRef context, JSValueRef value) { self.setHeight(ScriptImmediate::toInteger(context, value)); }
void videoSetVolume(NativeVideo& self, JSContextRef context, JSValueRef value) { self.setVolume(floatNumber(context, value)); }
void videoSetCurrentTime(NativeVideo& self, JSContextRef context, JSValueRef value) { self.setCurrentTime(floatNumber(context, value)); }

void videoSetSrc(NativeVideo& self, JSContextRef context, JSValueRef value)
{
    // A null handle means no value at all, not script null, and must not reach the conversion. It
    // becomes the text "undefined", which is also what script gives when it turns undefined into a
    // string.
    self.setSrc(value ? scriptValueToUtf8(context, value) : std::string("undefined"));
}

ScriptObject* newNativeVideo(const ScriptArguments&)
{
    // Constructor arguments are ignored. Nothing here releases the new object, so the constructor
    // wrapper has to take it over.
    return new NativeVideo();
}

// The entries name kNativeVideoClass as a template argument before its definition below, so the
// header must declare it.
const ScriptFunctionEntry kNativeVideoFunctions[] = {
    { "load", ScriptBinding::method<NativeVideo, kNativeVideoClass, &videoLoad> },
    { "play", ScriptBinding::method<NativeVideo, kNativeVideoClass, &videoPlay> },
    { "pause", ScriptBinding::method<NativeVideo, kNativeVideoClass, &videoPause> },
    { "addEventListener", ScriptBinding::method<NativeVideo, kNativeVideoClass, &videoAddEventListener> },
    { "removeEventListener", ScriptBinding::method<NativeVideo, kNativeVideoClass, &videoRemoveEventListener> },
};

// Each entry holds the name, the getter and the setter. Only duration has a null setter: it comes
// from the media, and script has no way to set it here.
const ScriptPropertyEntry kNativeVideoProperties[] = {
    { "width", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoWidth>,
        ScriptBinding::setter<NativeVideo, kNativeVideoClass, &videoSetWidth> },
    { "height", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoHeight>,
        ScriptBinding::setter<NativeVideo, kNativeVideoClass, &videoSetHeight> },
    { "volume", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoVolume>,
        ScriptBinding::setter<NativeVideo, kNativeVideoClass, &videoSetVolume> },
    { "currentTime", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoCurrentTime>,
        ScriptBinding::setter<NativeVideo, kNativeVideoClass, &videoSetCurrentTime> },
    { "duration", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoDuration>, nullptr },
    { "src", ScriptBinding::getter<NativeVideo, kNativeVideoClass, &videoSrc>,
        ScriptBinding::setter<NativeVideo, kNativeVideoClass, &videoSetSrc> },
};

} // namespace

// With constinit the build fails unless this is initialised at compile time, so static
// initialisers in other files can use the descriptor whatever order they run in.
constinit const ScriptClass kNativeVideoClass { "NativeVideo", nullptr, kNativeVideoFunctions, kNativeVideoProperties,
    ScriptBinding::constructor<kNativeVideoClass, &newNativeVideo> };

} // namespace ostrel
