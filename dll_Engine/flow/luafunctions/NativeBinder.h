#pragma once

#include "platform/lua40.h"

#include <cstddef>
#include <type_traits>
#include <utility>

// Binds a native function to Lua: the record of the function, the number of
// Lua arguments it takes, whether a user pointer is passed first, and that
// pointer. The function's parameter types fix the conversion of each Lua
// argument (int: the number truncated toward zero; const char*: the text,
// "" for a value without one) and its result type the conversion of the
// result (int: a number; const char*: a string; void: nothing).
//
// A call must pass exactly the declared number of arguments, else
// "invalid argument count"; a function of more than four arguments raises
// "too many arguments".
class NativeBinder {
public:
    enum { MAX_ARGS = 4 };

    // A function without a user pointer.
    template <class R, class... A> static NativeBinder bind(R (*fn)(A...)) {
        NativeBinder b;
        b.fn = reinterpret_cast<void (*)()>(fn);
        b.argCount = static_cast<int>(sizeof...(A));
        b.thunk = &Thunk<R, A...>::callPlain;
        return b;
    }
    // A function that takes the user pointer first.
    template <class R, class... A> static NativeBinder bind(R (*fn)(void*, A...), void* user) {
        NativeBinder b;
        b.fn = reinterpret_cast<void (*)()>(fn);
        b.argCount = static_cast<int>(sizeof...(A));
        b.user = user;
        b.thunk = &Thunk<R, A...>::callWithUser;
        return b;
    }

    // Checks the arguments, calls the function, pushes its result; the
    // number of Lua results.
    int call(lua_State* L) const;

    // A Lua function for the binder object B (one function a binder, so the
    // registered closure needs no upvalue).
    template <const NativeBinder* B> static int luaFunction(lua_State* L) { return B->call(L); }

private:
    // One converted argument.
    struct Arg {
        int number;
        const char* text;
        operator int() const { return number; }
        operator const char*() const { return text; }
    };

    template <class R, class... A> struct Thunk {
        template <size_t... I>
        static int plain(const NativeBinder& b, lua_State* L, const Arg* args, std::index_sequence<I...>) {
            auto f = reinterpret_cast<R (*)(A...)>(b.fn);
            return push(L, [&] { return f(static_cast<A>(args[I])...); });
        }
        template <size_t... I>
        static int withUser(const NativeBinder& b, lua_State* L, const Arg* args, std::index_sequence<I...>) {
            auto f = reinterpret_cast<R (*)(void*, A...)>(b.fn);
            return push(L, [&] { return f(b.user, static_cast<A>(args[I])...); });
        }
        static int callPlain(const NativeBinder& b, lua_State* L, const Arg* args) {
            return plain(b, L, args, std::index_sequence_for<A...>());
        }
        static int callWithUser(const NativeBinder& b, lua_State* L, const Arg* args) {
            return withUser(b, L, args, std::index_sequence_for<A...>());
        }
        template <class F> static int push(lua_State* L, F call) {
            if constexpr (std::is_void_v<R>) {
                call();
                return 0;
            } else if constexpr (std::is_same_v<R, const char*>) {
                lua_pushstring(L, call());
                return 1;
            } else {
                static_assert(std::is_same_v<R, int>, "bound functions return int, const char* or nothing");
                lua_pushnumber(L, call());
                return 1;
            }
        }
        static_assert(((std::is_same_v<A, int> || std::is_same_v<A, const char*>)&&...),
                      "bound functions take int or const char* arguments");
    };

    void (*fn)() = nullptr;
    int argCount = 0;
    void* user = nullptr;
    int (*thunk)(const NativeBinder&, lua_State*, const Arg*) = nullptr;
};
