-- Test script: each function is a thread body the host tests start by name.
-- Results go to the player's stored counters (PlayerSetScriptSavedData).
local function bump(n)
  PlayerSetScriptSavedData(n, PlayerGetScriptSavedData(n) + 1)
end

function gamemain()
  while true do Wait(10000000) end
end

function wait100()
  while true do
    Wait(100)
    bump(1)
  end
end

function wait0()
  while true do
    Wait(0)
    bump(2)
  end
end

function stopper()
  while true do
    Wait(50)
    if not Alive then bump(3) end
  end
end

function MissionCleanup()
  for i = 1, 3 do
    bump(4)
    Wait(0)
  end
end

function quick()
  bump(5)
end

function negwait()
  Wait(-5)
  bump(6)
  Wait(-1)
  bump(6)
end

function spawner()
  local made = 0
  for i = 1, 70 do
    if CreateThread("gamemain") >= 0 then made = made + 1 end
  end
  PlayerSetScriptSavedData(9, made)
  while true do Wait(10000000) end
end

function failing()
  bump(10)
  error("on purpose")
end

function F_HandleLoadGame()
  PlayerSetScriptSavedData(7, 42)
  return 5
end

function F_UnlockModelChanges()
  PlayerSetScriptSavedData(8, PlayerGetScriptSavedData(8) + 1)
end

local function note(n, digit)
  PlayerSetScriptSavedData(n, PlayerGetScriptSavedData(n) * 10 + digit)
end

function onglobalenter(trigger, ped) note(8, 1) end
function ontriggerenter(trigger, ped) note(8, 2) end
function oninside(trigger, ped) note(8, 3) end
function onprojectile(trigger, model) note(8, 6) end
function onglobalexit(trigger, ped) note(8, 4) end
function ontriggerexit(trigger, ped) note(8, 5) end

function onspeech(speaker, event, number, extra)
  PlayerSetScriptSavedData(26, speaker)
  PlayerSetScriptSavedData(27, number)
  if event == "BUMPED" then bump(28) end
end
function speechevents()
  RegisterGlobalEventHandler(8, onspeech)
  while true do Wait(10000000) end
end

function events()
  RegisterGlobalEventHandler(2, onglobalenter)
  RegisterGlobalEventHandler(3, onglobalexit)
  RegisterTriggerEventHandler(3, 0, ontriggerenter)
  RegisterTriggerEventHandler(3, 5, oninside)
  RegisterTriggerEventHandler(3, 2, onprojectile)
  RegisterTriggerEventHandler(3, 3, ontriggerexit)
  while true do Wait(10000000) end
end

function onpropbroken(key, index) note(9, 1) PlayerSetScriptSavedData(10, index) end
function onpropused(key, index) note(9, 2) end
function ondooropened(key, index) note(9, 3) end
function ondoorclosed(key, index) note(9, 4) end

function propevents()
  SetNumberOfHandledPropEventObjects(4)
  RegisterPropEventHandler(3, 0, onpropbroken)
  RegisterPropEventHandler(3, 1, onpropused)
  RegisterPropEventHandler(3, 2, ondooropened)
  RegisterPropEventHandler(3, 3, ondoorclosed)
  while true do Wait(10000000) end
end

function terminator()
  TerminateCurrentScript()
  while true do Wait(10000000) end
end

function main()
  bump(11)
end

function creator()
  PlayerSetScriptSavedData(12, CreateThread("quick"))
  while true do Wait(10000000) end
end

function addargs(a, b)
  return a + b
end

-- Scripts that misbehave: the host must end them and go on.
function spin()
  bump(13)
  while true do end
end

function spincatching()
  while true do
    pcall(function() while true do end end)
    coroutine.resume(coroutine.create(function() while true do end end))
  end
end

function onspin(trigger, ped)
  bump(14)
  while true do end
end

function spinevents()
  RegisterGlobalEventHandler(2, onspin)
  while true do Wait(10000000) end
end

function failevents()
  RegisterGlobalEventHandler(2, function() error("callback fails on purpose") end)
  while true do Wait(10000000) end
end

function F_Fails()
  error("host call fails on purpose")
end

function hog()
  local keep = {}
  while true do
    for i = 1, 1000 do keep[#keep + 1] = { i } end
    Wait(0)
  end
end

-- Fills the memory budget, catching its own memory error, then holds it.
function hoard()
  local keep = {}
  while pcall(function()
    for i = 1, 1000 do keep[#keep + 1] = { i } end
  end) do end
  bump(15)
  while true do Wait(0) end
end

-- A little more to keep each frame.
function sip()
  local keep = {}
  while true do
    keep[#keep + 1] = { 1, 2, 3 }
    bump(16)
    Wait(0)
  end
end

-- Holds counter 17 kilobyte-sized strings for good.
function keeplive()
  local keep, s = {}, "k"
  for j = 1, 10 do s = s .. s end
  for i = 1, PlayerGetScriptSavedData(17) do keep[i] = s .. i end
  bump(18)
  while true do Wait(0) end
end

-- About 100 KB of garbage each frame.
function litter()
  local g = "g"
  for j = 1, 10 do g = g .. g end
  while true do
    for i = 1, 100 do local s = g .. i end
    bump(19)
    Wait(0)
  end
end

-- What a script can reach: each check that holds adds its bit to counter 20.
function sandbox()
  local passed = 0
  local function check(bit, ok) if ok then passed = passed + bit end end
  check(1, newproxy == nil)
  check(2, collectgarbage("collect") == 0 and collectgarbage("restart") == 0
        and collectgarbage("step") == 0 and collectgarbage("setpause", 0) == 0)
  check(4, type(collectgarbage("count")) == "number" and collectgarbage("count") > 0)
  check(8, getfenv(0) == _G and getfenv(1) ~= _G)
  local f = function() return x end
  check(16, not pcall(setfenv, 0, {}) and pcall(setfenv, f, { x = 7 }) and f() == 7)
  check(32, string.rep == nil and not pcall(function() return ("x"):rep(2000000000) end))
  local function down(n) return 1 + down(n + 1) end
  check(64, not pcall(down, 1))
  local function cdown(n)
    local ok, depth = pcall(cdown, n + 1)
    if not ok then return n end
    return depth
  end
  check(128, cdown(1) < 1000)
  check(256, not pcall(unpack, {}, 1, 100000000))
  PlayerSetScriptSavedData(20, passed)
end

function recurse()
  local function down(n) return 1 + down(n + 1) end
  bump(21)
  down(1)
  bump(21)
end

-- Ends the thread whose id the test left in counter 22, then waits.
function killer()
  TerminateThread(PlayerGetScriptSavedData(22))
  Wait(5000)
  bump(23)
end

-- Work the instruction count alone would miss: each loop is cheap in
-- instructions and dear in bytes or in a library's walk. Finishing bumps.
local function mib()
  local s = "x"
  for i = 1, 20 do s = s .. s end
  return s
end

function concatloop()
  local s = "x"
  for i = 1, 16 do s = s .. s end
  for i = 1, 100 do local t = s .. i end
  bump(24)
end

function findloop()
  local s = mib()
  for i = 1, 5 do string.find(s, "y") end
  bump(24)
end

function insertloop()
  local t = {}
  for i = 1, 20000 do t[i] = i end
  for i = 1, 200 do table.insert(t, 1, 0) end
  bump(24)
end

function maxnloop()
  local t = {}
  for i = 1, 20000 do t[i * 2] = i end
  for i = 1, 200 do table.maxn(t) end
  bump(24)
end

-- setfenv by level: counter 25 gets the bits of the checks that hold.
function fenvlevels()
  local passed = 0
  if not pcall(setfenv, "0", {}) and not pcall(setfenv, 0.25, {}) then passed = passed + 1 end
  local function here()
    setfenv(1, { y = 9 })
    return y
  end
  local ok, got = pcall(here)
  if ok and got == 9 then passed = passed + 2 end
  PlayerSetScriptSavedData(25, passed)
end

-- Error handlers that never return: the budget still ends the work.
function spinhandler()
  while true do
    xpcall(function() while true do end end, function(m) while true do end end)
  end
end

function spinonerror()
  __onerror = function(m) while true do end end
  RegisterGlobalEventHandler(2, onspin)
  while true do Wait(10000000) end
end

function fails()
  error("fails on purpose")
end

function ondamaged(ped, source)
  PlayerSetScriptSavedData(27, ped)
  PlayerSetScriptSavedData(28, source)
end

function damageevents()
  RegisterGlobalEventHandler(7, ondamaged)
  while true do Wait(10000000) end
end

-- The restart callback: counter 0 gets 2 for busted, 1 for a knock-out.
function onbusted(busted)
  PlayerSetScriptSavedData(0, busted and 2 or 1)
end

function restarts()
  RegisterCallbackOnBusted(onbusted)
  while true do Wait(10000000) end
end

function spinrestarts()
  RegisterCallbackOnBusted(function(busted) while true do end end)
  while true do Wait(10000000) end
end

-- Called by the script condition and track: counter 0 gets the count of the
-- arguments, then each as two digits.
function F_Passed(a, b)
  local n = (a and 1 or 0) + (b and 1 or 0)
  PlayerSetScriptSavedData(0, n * 10000 + (a or 0) * 100 + (b or 0))
  return 3
end

function F_Spin()
  while true do end
end
