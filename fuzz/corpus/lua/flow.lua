local co = coroutine.create(function(x) coroutine.yield(x + 1) end)
local ok, v = coroutine.resume(co, 1)
settag({}, newtag())
while v < 100 do v = v * 2 end
