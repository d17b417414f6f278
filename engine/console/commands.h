#pragma once
// Where the console's commands come from: each engine folder adds the
// commands, expressions and properties that drive and inspect it in its own
// Register...Commands, and RegisterEngineCommands calls them all (as
// RegisterEngineClasses does for classes). The presenter adds its own
// (screenshot, render:) in app/.
namespace hm {

class Console;

// Every engine folder's commands, in the order below.
void RegisterEngineCommands(Console& console);

void RegisterScriptCommands(Console& console);  // engine/console: help, load, frames, wait, set, get, expect, call, show, hide, quit, log
void RegisterUiCommands(Console& console);      // engine/ui: press, type, text:
void RegisterStoreCommands(Console& console);   // engine/store: pref, pref:, prefs:, preftype:
void RegisterPlayerCommands(Console& console);  // engine/player: look, goto, teleport, hit
void RegisterAdsCommands(Console& console);     // engine/ads: ad close, ads fill|fail|slow
void RegisterViewCommands(Console& console);    // engine/view: Animator.state, Animator.time

}  // namespace hm
