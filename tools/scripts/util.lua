-- Name spaces: each script's chunk runs in a table of its own that reads
-- through to the globals; threads run functions of that table.
local spaces = {}

function CreateNameSpace(name)
  local env = setmetatable({}, { __index = _G })
  spaces[name] = env
  local chunk = ImportScript(name)
  if type(chunk) == "function" then
    setfenv(chunk, env)
    pcall(chunk)
  end
  return coroutine.create(function() coroutine.yield() end)
end

function ThreadNameSpace(name, fn)
  local env = spaces[name]
  local f = env and rawget(env, fn)
  if type(f) ~= "function" then return nil end
  return coroutine.create(f)
end

function KillNameSpace(name)
  spaces[name] = nil
end

function NSCall(name, fn, flag, ...)
  local env = spaces[name]
  local f = env and rawget(env, fn)
  if type(f) == "function" then return f(...) end
end
