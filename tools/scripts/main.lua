-- The demo's main script: counts the frames on which game time moved on,
-- and every 100 ms of game time notes how many it has seen.
local frames = 0

function gamemain()
  CreateThread("tick")
  while Alive do
    Wait(100)
    PlayerSetScriptSavedData(0, frames)
  end
end

function tick()
  while Alive do
    Wait(0)
    frames = frames + 1
  end
end
