function f(a, ...) return format("%d-%s", a, strsub("hello", 2, 3)) end
x = f(7)
for k, v in pairs({a = 1}) do y = k end
if strfind("abc", "b(.)") then z = gsub("a.b", "%.", "/") end
