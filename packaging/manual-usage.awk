# help2man takes a usage from one line (and further usages from "or:" lines), so the lines of
# --help that carry a usage on, indented under its first line, are joined to that line for the
# manual page. Everything else passes as it is.
/^(Usage|  or): / {
  if (usage != "") print usage
  usage = $0
  next
}
usage != "" && /^      +\[/ {
  sub(/^ +/, " ")
  usage = usage $0
  next
}
{
  if (usage != "") print usage
  usage = ""
  print
}
END { if (usage != "") print usage }
