// A filter over the body of one resource response (IO thread).
#pragma once

#include <cstddef>

#include "include/cef_base.h"

typedef enum {
  RESPONSE_FILTER_NEED_MORE_DATA,
  RESPONSE_FILTER_DONE,
  RESPONSE_FILTER_ERROR,
} cef_response_filter_status_t;

class CefResponseFilter : public virtual CefBaseRefCounted {
 public:
  typedef cef_response_filter_status_t FilterStatus;

  // Once, before the first Filter; false leaves the body unfiltered.
  virtual bool InitFilter() = 0;
  // Called with each piece of the body in order, then with no input (null,
  // 0) until it returns RESPONSE_FILTER_DONE. It reports how much input it
  // took in `data_in_read` and how much it wrote in `data_out_written`.
  virtual FilterStatus Filter(void* data_in, size_t data_in_size, size_t& data_in_read,
                              void* data_out, size_t data_out_size,
                              size_t& data_out_written) = 0;
};
