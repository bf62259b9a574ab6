-- Checks for Lua test scripts: each records what went wrong in FAILURES,
-- which the native test turns into failures after each section.

FAILURES = {}

function fail(text)
  tinsert(FAILURES, text)
end

function eq(got, expected, what)
  if got ~= expected then
    fail(what .. ": got " .. tostring(got) .. ", expected " .. tostring(expected))
  end
end

-- The error text of calling the global function with the arguments, or nil
-- when the call ran.
function errorOf(name, args)
  local ok, message = pcall(getglobal(name), unpack(args, 1, args.n or getn(args)))
  if ok then return nil end
  return message
end

-- Each case: function name, argument list, the error text expected.
function checkErrors(cases)
  for i = 1, getn(cases) do
    local c = cases[i]
    eq(errorOf(c[1], c[2]), c[3], c[1] .. " with " .. (c[2].n or getn(c[2])) .. " arguments")
  end
end
