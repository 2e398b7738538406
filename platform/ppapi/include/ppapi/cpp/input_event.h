#ifndef PPAPI_CPP_INPUT_EVENT_H_
#define PPAPI_CPP_INPUT_EVENT_H_

namespace pp {

// Input events are never delivered by this implementation.
class InputEvent {};

}  // namespace pp

#endif  // PPAPI_CPP_INPUT_EVENT_H_
