// Element type for container tests: records every live object, so a leak, a double destroy or
// a copy from a destroyed object shows up as a registry error.
#ifndef PIRL_TESTS_COUNTED_ELEMENT_H
#define PIRL_TESTS_COUNTED_ELEMENT_H

#include <set>

class Counted
{
  public:
    static std::set<const Counted*>& Live()
    {
        static std::set<const Counted*> live;
        return live;
    }
    static int& Errors()
    {
        static int errors = 0;
        return errors;
    }
    static void Reset()
    {
        Live().clear();
        Errors() = 0;
    }

    explicit Counted(int v) : value(v) { enter(); }
    Counted(const Counted& o) : value(o.value)
    {
        check(&o);
        enter();
    }
    Counted(Counted&& o) noexcept : value(o.value)
    {
        check(&o);
        enter();
    }
    Counted& operator=(const Counted& o)
    {
        check(this);
        check(&o);
        value = o.value;
        return *this;
    }
    Counted& operator=(Counted&& o) noexcept
    {
        check(this);
        check(&o);
        value = o.value;
        return *this;
    }
    ~Counted()
    {
        if (Live().erase(this) != 1) {
            ++Errors(); // destroyed twice, or never constructed
        }
    }
    bool operator==(const Counted& o) const
    {
        check(this);
        check(&o);
        return value == o.value;
    }

    int value;

  private:
    void enter()
    {
        if (!Live().insert(this).second) {
            ++Errors(); // constructed over a live object
        }
    }
    static void check(const Counted* c)
    {
        if (Live().count(c) == 0) {
            ++Errors(); // used after destruction
        }
    }
};

#endif
