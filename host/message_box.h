#pragma once
// Message boxes. Every box is written to stderr (and appended to the box log when one is set).
// With a display (not headless) it is then shown as a modal box of the desktop and the player
// answers it; headless, or when no box can be shown, it is answered from a scripted queue, or by
// a default that cannot make a caller loop.
#include <functional>
#include <string>

namespace host {

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class BoxIcon { None, Error, Warning, Information, Question };

// The answers, numbered as the original's dialogs numbered them.
enum BoxAnswer { kBoxOk = 1, kBoxCancel = 2, kBoxRetry = 4, kBoxYes = 6, kBoxNo = 7 };

// Title and text are UTF-8.
int ShowMessageBox(const std::string &title, const std::string &text, BoxButtons buttons,
                   BoxIcon icon = BoxIcon::None);

// The text as a box of the desktop shows it: broken into lines of at most `columns` characters,
// at spaces where it can be, and a word longer than a line (a path) cut after a separator, or at the
// line's end. The desktop's box does not wrap, and one long line would be wider than the screen.
std::string WrapBoxText(const std::string &text, size_t columns);
// The width a box's lines are broken at, in characters.
constexpr size_t kBoxColumns = 64;

void SetBoxLog(const std::string &path);
// Queues the answer of the next box that asks a question.
void QueueBoxAnswer(int answer);
void ClearBoxAnswers();
// For tests: called with each box's text before its answer is taken, as a player reads a box and
// acts on it (puts a disc in) before answering. An empty function removes it.
void SetBoxShownHook(std::function<void(const std::string &text)> hook);
// Told when a box comes up (true, before it is logged or shown) and when it has been answered
// (false), so that whatever must stand still while the player reads it (a game in progress) can
// hold itself. A box shown while another is up is not told again. Main thread only; an empty
// function removes it.
void SetBoxUpHook(std::function<void(bool up)> hook);

} // namespace host
