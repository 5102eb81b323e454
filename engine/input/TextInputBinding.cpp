/*
 * Binds the script functions of the text input to the native object. Each small adapter reads its
 * arguments by position, calls the TextInput method of the same name and returns null, which the
 * script sees as undefined.
 */
#include "engine/input/TextInputBinding.h"

#include "engine/input/TextInput.h"

namespace ostrel {
namespace {

JSValueRef show(TextInput& self, const ScriptArguments& arguments)
{
    self.show(arguments.integer(0), arguments.integer(1), arguments.string(2));
    return nullptr;
}

JSValueRef hide(TextInput& self, const ScriptArguments&)
{
    self.hide();
    return nullptr;
}

JSValueRef setBound(TextInput& self, const ScriptArguments& arguments)
{
    self.setBound(arguments.string(0));
    return nullptr;
}

JSValueRef setText(TextInput& self, const ScriptArguments& arguments)
{
    self.setText(arguments.string(0), arguments.integer(1));
    return nullptr;
}

// The adapter is a template argument, so each table entry gets its own plain callback with the C
// signature JavaScriptCore expects.
template <JSValueRef (*Function)(TextInput&, const ScriptArguments&)>
constexpr JSObjectCallAsFunctionCallback kMethod = ScriptBinding::method<TextInput, kTextInputClass, Function>;

const ScriptFunctionEntry kTextInputFunctions[] = {
    { "show", kMethod<&show> },
    { "hide", kMethod<&hide> },
    { "setBound", kMethod<&setBound> },
    { "setText", kMethod<&setText> },
};

} // namespace

// constinit requires compile-time initialisation, so the class can be used from other static
// initialisers in whatever order they run.
constinit const ScriptClass kTextInputClass { "TextInput", nullptr, kTextInputFunctions, {} };

} // namespace ostrel
