// Bodies of protected calls (ScriptWorldState::SafeCall). Each takes its
// arguments from the stack as listed and returns one value.
#pragma once

#include <duktape.h>

namespace cef_framework {
namespace duk_tasks {

// Runs `task` over the top `nargs` values in a frame of its own (they are
// its indexes 0 and up), leaving its one result or the thrown value. The
// engine's own safe call shares the caller's frame, which would shift them.
// `dispatcher` is a heap pointer to a function made by PushDispatcher, or
// null to make one for this call.
bool ProtectedCall(duk_context* ctx, void* dispatcher, duk_safe_call_function task, void* udata,
                   duk_idx_t nargs);
void PushDispatcher(duk_context* ctx);

// [function args...] -> result, `this` undefined.
duk_ret_t Call(duk_context* ctx, void* udata);
// [function this args...] -> result.
duk_ret_t CallMethod(duk_context* ctx, void* udata);
// [constructor args...] -> new object.
duk_ret_t New(duk_context* ctx, void* udata);
// [object key] -> value.
duk_ret_t GetProp(duk_context* ctx, void* udata);
// [object key value] -> true; throws where assignment fails (read-only).
duk_ret_t PutProp(duk_context* ctx, void* udata);
// [object key value]; udata points to duk_uint_t define flags -> true.
duk_ret_t DefineValue(duk_context* ctx, void* udata);
// [object key getter setter-or-undefined]; udata as above -> true.
duk_ret_t DefineAccessor(duk_context* ctx, void* udata);
// [object key] -> true; throws for properties that cannot be deleted.
duk_ret_t DeleteProp(duk_context* ctx, void* udata);
// [object key] -> boolean (the `in` operator).
duk_ret_t HasProp(duk_context* ctx, void* udata);
// [object] -> array of its own enumerable keys.
duk_ret_t OwnKeys(duk_context* ctx, void* udata);
// [source filename]; udata points to duk_uint_t compile flags -> the
// completion value (eval code) or undefined (program code).
duk_ret_t Evaluate(duk_context* ctx, void* udata);
// [value] -> JSON text; undefined and functions as "null".
duk_ret_t EncodeJson(duk_context* ctx, void* udata);
// [thrown] -> [text, fileName, lineNumber] as an array.
duk_ret_t DescribeError(duk_context* ctx, void* udata);

}  // namespace duk_tasks
}  // namespace cef_framework
