#pragma once
// Callback objects: a plain function of one argument, cloned onto the heap and called through a
// holder. The application hooks, the timed-event callbacks and the input callbacks use them.

template <class Arg>
class CFunctor final {
public:
    using Function = int (*)(Arg&);

    explicit CFunctor(Function function) : function_(function) {}
    virtual ~CFunctor() = default;

    virtual CFunctor* Clone() const { return new CFunctor(function_); }
    virtual int Call(Arg& argument) const { return function_(argument); }

    Function GetFunction() const { return function_; }

private:
    Function function_;
};

// Owns at most one functor.
template <class Arg>
class CFunctorHolder {
public:
    CFunctorHolder() = default;
    explicit CFunctorHolder(typename CFunctor<Arg>::Function function)
        : functor_(function ? new CFunctor<Arg>(function) : nullptr) {}
    CFunctorHolder(const CFunctorHolder& other) { Assign(other); }
    CFunctorHolder& operator=(const CFunctorHolder& other) {
        Assign(other);
        return *this;
    }
    ~CFunctorHolder() { Release(); }

    // Same holder: nothing; otherwise releases the held functor and holds a clone of the
    // source's, or nothing when the source is empty.
    void Assign(const CFunctorHolder& other) {
        if (&other == this)
            return;
        Release();
        if (other.functor_)
            functor_ = other.functor_->Clone();
    }
    void Release() {
        delete functor_;
        functor_ = nullptr;
    }

    bool IsEmpty() const { return functor_ == nullptr; }
    explicit operator bool() const { return functor_ != nullptr; }
    // Callers test the holder first: calling an empty holder is a programming error.
    int Call(Arg& argument) const { return functor_->Call(argument); }
    const CFunctor<Arg>* Get() const { return functor_; }

private:
    CFunctor<Arg>* functor_ = nullptr;
};
