/*
 * Shows a page's script dialog as a modal alert and writes the user's choice back into the dialog.
 * Answer picks the buttons by dialog type, and RunAlert blocks until one is pressed, so the result
 * is stored before Answer returns.
 */
#include "ui/PageDialogs.h"

#include "AppKit/NSAlert.h"
#include "Foundation/NSString.h"

namespace cef_webkit {

namespace {

NSModalResponse RunAlert(const char* message, bool with_cancel) {
  NSAlert* alert = new NSAlert;
  alert->setMessageText(NSString::stringWithUTF8String(message ? message : ""));
  // OK must be added first: the callers recognise it by NSAlertFirstButtonReturn, which stands for
  // the first button added.
  alert->addButtonWithTitle(NSString::stringWithUTF8String("OK"));
  if (with_cancel) alert->addButtonWithTitle(NSString::stringWithUTF8String("Cancel"));
  const NSModalResponse answer = alert->runModal();
  alert->release();
  return answer;
}

}  // namespace

bool PageDialogs::Answer(WebKitScriptDialog* dialog) {
  const char* message = webkit_script_dialog_get_message(dialog);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      RunAlert(message, false);
      return true;
    // Anything but OK counts as a refusal, as it does for the question asked before leaving a
    // page.
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(
          dialog, RunAlert(message, true) == NSAlertFirstButtonReturn);
      return true;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // OK keeps the prompt's default text; Cancel answers null.
      if (RunAlert(message, true) == NSAlertFirstButtonReturn) {
        webkit_script_dialog_prompt_set_text(dialog,
                                             webkit_script_dialog_prompt_get_default_text(dialog));
      }
      return true;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(
          dialog, RunAlert(message, true) == NSAlertFirstButtonReturn);
      return true;
  }
  // Reached only for a dialog type not listed above.
  return false;
}

}  // namespace cef_webkit
