// A small plug-in for the framework's plug-in tests. On Init it posts
// {"loaded": <first attribute value>, "attributes": <count>}; an attribute
// named "fail" makes Init fail. Each view change posts {"view": {"width": w, "height": h}} and
// flushes a w x h image whose pixel (x, y) is B = x, G = y, R = 0x80,
// A = 0xFF (low bytes). Page messages come back as {"echo": value}; the
// string "exit" ends the process at once, as a crash would.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ppapi/cpp/graphics_2d.h"
#include "ppapi/cpp/image_data.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_dictionary.h"
#include "ppapi/cpp/view.h"

namespace {

class EchoInstance : public pp::Instance {
 public:
  explicit EchoInstance(PP_Instance instance) : pp::Instance(instance) {}

  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override {
    for (uint32_t i = 0; i < argc; ++i) {
      if (std::strcmp(argn[i], "fail") == 0) return false;
    }
    pp::VarDictionary loaded;
    loaded.Set("loaded", argc > 0 ? pp::Var(argv[0]) : pp::Var());
    loaded.Set("attributes", static_cast<int32_t>(argc));
    PostMessage(loaded);
    return true;
  }

  void DidChangeView(const pp::View& view) override {
    const int width = view.GetRect().width();
    const int height = view.GetRect().height();
    pp::VarDictionary answer;
    answer.Set("width", width);
    answer.Set("height", height);
    pp::VarDictionary message;
    message.Set("view", answer);
    PostMessage(message);
    Draw(width, height);
  }

  void HandleMessage(const pp::Var& message) override {
    if (message.is_string() && message.AsString() == "exit") ::kill(::getpid(), SIGKILL);
    pp::VarDictionary echo;
    echo.Set("echo", message);
    PostMessage(echo);
  }

 private:
  void Draw(int width, int height) {
    if (width <= 0 || height <= 0) return;
    const pp::Size size(width, height);
    graphics_ = pp::Graphics2D(this, size, true);
    BindGraphics(graphics_);
    const PP_ImageDataFormat format = pp::ImageData::GetNativeImageDataFormat();
    pp::ImageData image(this, format, size, false);
    auto* bytes = static_cast<uint8_t*>(image.data());
    if (!bytes) return;
    const bool rgba = format == PP_IMAGEDATAFORMAT_RGBA_PREMUL;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = bytes + y * image.stride();
      for (int x = 0; x < width; ++x) {
        uint8_t* pixel = row + x * 4;
        pixel[rgba ? 2 : 0] = static_cast<uint8_t>(x);
        pixel[1] = static_cast<uint8_t>(y);
        pixel[rgba ? 0 : 2] = 0x80;
        pixel[3] = 0xFF;
      }
    }
    graphics_.ReplaceContents(&image);
    graphics_.Flush(pp::CompletionCallback([](int32_t) {}));
  }

  pp::Graphics2D graphics_;
};

class EchoModule : public pp::Module {
 public:
  pp::Instance* CreateInstance(PP_Instance instance) override { return new EchoInstance(instance); }
};

}  // namespace

namespace pp {
Module* CreateModule() { return new EchoModule(); }
}  // namespace pp
