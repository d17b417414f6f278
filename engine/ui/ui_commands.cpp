// Console commands for the widgets: press a button, type into a field, read a label.
#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {

// The lambdas hold references to the console and its World, not to any widget. Each command looks
// its object up by path when it runs, so widgets may be created or destroyed between commands.
void RegisterUiCommands(Console& console) {
    using Args = Console::Args;
    World& world = console.world();
    console.AddExpression("notice", "notice, the line shown to the player now, or none",
                          [&world](const std::string&, std::string& v, std::string&) {
                              // Both tests are needed, since the age alone does not tell whether
                              // there is a line to show, and a line still held by the World may
                              // have run out its time. At an age of exactly kNoticeSeconds the
                              // answer is already "none".
                              const bool shown = !world.Notice().empty() && world.NoticeAge() < World::kNoticeSeconds;
                              v = shown ? world.Notice() : "none";
                              return true;
                          });
    console.AddCommand("press PATH", "presses the button at PATH (it must be shown and interactable)",
                       [&console](const Args& a, std::string& error) {
                           // The lookup is given the command's own error string, so on failure
                           // nothing is added here.
                           GameObject* o = console.FindObject(a[1], error);
                           if (!o) return false;
                           Button* b = o->GetComponent<Button>();
                           if (!b) {
                               error = a[1] + " is not a button";
                               return false;
                           }
                           std::string why;
                           // Press itself decides whether the button can be pressed and gives the
                           // reason in a string of its own, so that the path can be put in front
                           // of it in the message.
                           if (!b->Press(&why)) {
                               error = "cannot press " + a[1] + ": " + why;
                               return false;
                           }
                           return true;
                       });
    console.AddCommand("type PATH TEXT", "sets the text of the input field at PATH",
                       [&console](const Args& a, std::string& error) {
                           GameObject* o = console.FindObject(a[1], error);
                           if (!o) return false;
                           InputField* f = o->GetComponent<InputField>();
                           if (!f) {
                               error = a[1] + " is not an input field";
                               return false;
                           }
                           // Tested before SetText so that a refused command leaves the field's
                           // text unchanged. Either condition alone is enough to refuse: a field
                           // that is shown but not interactable is turned down too.
                           if (!f->IsActiveAndEnabled() || !f->interactable) {
                               error = "cannot type into " + a[1] + ": it is not shown or not interactable";
                               return false;
                           }
                           f->SetText(a[2]);
                           return true;
                       });
    console.AddExpression("text", "text:PATH, a label's or input field's text",
                          [&console](const std::string& path, std::string& v, std::string& error) {
                              GameObject* o = console.FindObject(path, error);
                              if (!o) return false;
                              // The label is tried first, so an object with both components
                              // answers with its Text. An empty text succeeds with an empty value;
                              // only an object with neither component is an error.
                              if (auto* t = o->GetComponent<Text>()) v = t->text;
                              else if (auto* f = o->GetComponent<InputField>()) v = f->text;
                              else {
                                  error = path + " has no Text or InputField";
                                  return false;
                              }
                              return true;
                          });
}

}  // namespace hm
