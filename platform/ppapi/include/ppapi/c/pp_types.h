// Basic handle and error types shared by the C and C++ layers.
#ifndef PPAPI_C_PP_TYPES_H_
#define PPAPI_C_PP_TYPES_H_

#include <cstdint>

typedef int32_t PP_Instance;
typedef int32_t PP_Resource;
typedef int32_t PP_Module;
typedef int32_t PP_Bool;
#define PP_FALSE 0
#define PP_TRUE 1

typedef enum {
  PP_IMAGEDATAFORMAT_BGRA_PREMUL = 0,
  PP_IMAGEDATAFORMAT_RGBA_PREMUL = 1
} PP_ImageDataFormat;

typedef void (*PP_CompletionCallback_Func)(void* user_data, int32_t result);

#endif  // PPAPI_C_PP_TYPES_H_
