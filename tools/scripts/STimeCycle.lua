-- The demo's timetable: the school periods' start and end functions run
-- here. Each start notes how many periods have begun. The main thread keeps
-- the script loaded between changes of period.
local started = 0

function main()
  while Alive do
    Wait(1000)
  end
end

function F_Start()
  started = started + 1
  PlayerSetScriptSavedData(1, started)
end

function F_End()
end
