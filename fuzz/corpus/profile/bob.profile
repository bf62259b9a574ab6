name   =   Bob the  bold
no equals here

key=a=b
image = pirate
faction = random
