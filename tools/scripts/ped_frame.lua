-- A mission-style frame for the ped-command benchmark: n reads and writes
-- spread over the peds listed, through whichever pair of functions it is
-- handed. The chunk returns the frame.
return function(peds, n, get, set)
  local count = #peds
  local sum = 0
  for i = 1, n do
    local ped = peds[(i % count) + 1]
    if i % 2 == 0 then
      sum = sum + get(ped)
    else
      set(ped, 100 + (i % 50))
    end
  end
  return sum
end
