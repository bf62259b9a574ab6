GEOM 1
	box
1
{
3
2
stream
2
0 3 512
8 2 512
0 0 0 0 0
1 0 0 1 0
0 1 0 0 1
}
stream
1
2 3 0
0 0 1
0 0 1
0 0 -1
}
indices
{
6
0
0 1 2
2 1 0
}
