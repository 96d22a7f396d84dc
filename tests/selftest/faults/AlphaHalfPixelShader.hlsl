// The shipped pixel shader, but writing alpha 0.5 wherever the image is.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    return float4(sourceImage.Sample(sourceSampler, texCoord).rgb, 0.5);
}
