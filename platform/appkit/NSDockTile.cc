/*
 * Keeps the dock badge's label and records each setting of it in the platform journal.
 */
#include "AppKit/NSDockTile.h"

#include <json/json.h>

#include "AssignRetained.h"
#include "Foundation/NSString.h"
#include "PlatformJournal.h"

NSDockTile::~NSDockTile() { platform::AssignRetained<NSString>(label_, nullptr); }

void NSDockTile::setBadgeLabel(NSString* label) {
  // An empty label means no badge, so it is stored as nil and recorded as null.
  if (label != nullptr && label->stdString().empty()) label = nullptr;
  platform::AssignRetained(label_, label);
  Json::Value entry(Json::objectValue);
  entry["kind"] = "badge";
  entry["label"] = label != nullptr ? Json::Value(label->stdString()) : Json::Value();
  platform::PlatformJournal::Record(entry);
}
