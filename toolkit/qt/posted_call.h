#pragma once
// Events posted to the UI thread, with their hand-off stated in the memory model: Qt's event
// queue guards its queue with a lock inside Qt, which ThreadSanitizer does not see; a release by
// the poster once the event is built and an acquire before the receiving side touches it say the
// same in code it does see. Posted window messages (toolkit_app.cpp) and posted calls share it.

#include <functional>

class QEvent;
class QObject;

namespace toolkit {

// Any thread: the poster's side, after the event is built and before it is posted.
void ReleasePosted();
// The receiving side, before a posted event is read (event filters included).
void AcquirePosted();

// A function queued for the thread of a QObject (the UI thread for the toolkit's objects).
// Any thread: queues fn for receiver's thread, behind everything already posted to it. The
// receiver runs it from its event() through RunPostedCall; when the receiver is destroyed first,
// the call is destroyed without running.
void PostCall(QObject* receiver, std::function<void()> fn);

// The receiver's thread, from event(): runs e when it is a posted call and returns true; false
// for any other event.
bool RunPostedCall(QEvent* e);

} // namespace toolkit
