// Base classes of the platform layer.
//   TObject      root of every platform class; ClassName for messages
//   TPersistent  copyable settings object: Assign / AssignTo
//   EAssignError the assignment error, thrown for a source that cannot be taken
//   TClosure     an event: a bound member function (object + method) or any
//                callable; TNotifyEvent is TClosure<void(TObject*)>
//   TAlignment   horizontal alignment of a text
//   TThread      Synchronize: a call run on the main (window) thread
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    virtual const char* ClassName() const { return "TObject"; }
};

// Raised by TPersistent::Assign when neither side knows how to copy the other.
class EAssignError : public std::runtime_error {
public:
    explicit EAssignError(const std::string& message) : std::runtime_error(message) {}
};

class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }

    // Copies the values of source into this object. The base asks the
    // source (AssignTo); a class that can take a source overrides this.
    virtual void Assign(TPersistent* source);

protected:
    // Copies this object's values into dest; the base knows no destination.
    virtual void AssignTo(TPersistent* dest);

    // Throws the assignment error "Cannot assign a <source> to a <this>".
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

template <class Signature>
class TClosure;

// An event handler. It counts as assigned when a method (or callable) is
// set; calling an unassigned one does nothing and returns a default value.
template <class Result, class... Args>
class TClosure<Result(Args...)> {
public:
    TClosure() = default;
    TClosure(std::nullptr_t) {}

    // object->*method; a null object or method leaves the event unassigned.
    template <class Object, class Method,
              class = std::enable_if_t<std::is_member_function_pointer<Method>::value>>
    TClosure(Object* object, Method method) {
        if (object != nullptr && method != nullptr) {
            object_ = object;
            call_ = [object, method](Args... args) -> Result {
                return (object->*method)(std::forward<Args>(args)...);
            };
        }
    }

    template <class Callable,
              class = std::enable_if_t<!std::is_same<std::decay_t<Callable>, TClosure>::value &&
                                       std::is_invocable_r<Result, Callable&, Args...>::value>>
    TClosure(Callable callable) : call_(std::move(callable)) {}

    bool Assigned() const { return static_cast<bool>(call_); }
    explicit operator bool() const { return Assigned(); }

    // The object a method is bound to (null for a plain callable).
    const void* Data() const { return object_; }

    Result operator()(Args... args) const {
        if (!call_) {
            return Result();
        }
        return call_(std::forward<Args>(args)...);
    }

private:
    const void* object_ = nullptr;
    std::function<Result(Args...)> call_;
};

using TNotifyEvent = TClosure<void(TObject* Sender)>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Calls from other threads onto the main thread, the one that owns the
// windows and runs the message loop.
class TThread {
public:
    TThread() = delete;

    using TProcedure = std::function<void()>;

    // The process's first thread.
    static DWORD MainThreadID();
    // Runs method on the main thread and returns when it has run; an
    // exception it throws is thrown again here. On the main thread itself the
    // call is direct. Elsewhere it is a message sent to a window of the main
    // thread, so it runs whenever that thread handles messages: in its
    // message loop, a modal loop, a message box or a wait that handles
    // messages (not in a plain wait). Throws std::logic_error when the main
    // thread has not made that window (PrepareSynchronize).
    static void Synchronize(const TProcedure& method);
    // Makes the window on the main thread; nothing elsewhere or when it
    // exists. Forms and the application's Initialize call it.
    static void PrepareSynchronize();
};
