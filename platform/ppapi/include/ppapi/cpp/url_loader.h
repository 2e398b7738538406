#ifndef PPAPI_CPP_URL_LOADER_H_
#define PPAPI_CPP_URL_LOADER_H_

namespace pp {

// Document loads are never handed to plug-ins by this implementation.
class URLLoader {};

}  // namespace pp

#endif  // PPAPI_CPP_URL_LOADER_H_
